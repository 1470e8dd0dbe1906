#include "check/checkcommand.h"
#include "screens/program.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kevo %s\n", KEVO_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--check") == 0)
            return kevo::runCheckCommand(argc, argv);
    }
    return kevo::runProgram(argc, argv);
}
