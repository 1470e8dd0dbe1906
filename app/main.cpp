#include "screens/program.h"

int main(int argc, char** argv)
{
    return kevo::runProgram(argc, argv);
}
