/*
 * Turns the command line into one mode of the program and returns that mode's result as the exit
 * status. The arguments are scanned from left to right and the first recognised option decides;
 * when there is none, control passes to runProgram. Arguments not recognised here are passed over,
 * and the chosen mode receives the full argc and argv to read its own options, such as --lang.
 */
#include "check/checkcommand.h"
#include "screens/program.h"
#include "screens/roomscreen.h"

#include <cstdio>
#include <cstring>

namespace {

// For the administrator at a terminal: what the program takes. Printed without a display.
const char usage[] = "kevo " KEVO_VERSION "\n"
                     "\n"
                     "Использование / Қолданылуы:\n"
                     "  kevo                      тестирование: экран регистрации / тестілеу: тіркеу экраны\n"
                     "  kevo --check [--lang kz|ru]\n"
                     "                            проверка рабочего места / жұмыс орнын тексеру\n"
                     "                            (0: готово / дайын, 1: не готово / дайын емес)\n"
                     "  kevo --room [--lang kz|ru]\n"
                     "                            класс: сдачи дня / сынып: күннің тапсырулары\n"
                     "  kevo --version            версия / нұсқасы\n"
                     "  kevo --help               эта справка / осы анықтама\n"
                     "\n"
                     "man kevo, man kevo-admin, man kevo-bank\n";

} // namespace

int main(int argc, char** argv)
{
    // Starts at 1 because argv[0] holds the program's name. Order matters: "--help --room" prints
    // the usage, while "--room --help" calls runRoomWindow.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kevo %s\n", KEVO_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--check") == 0)
            return kevo::runCheckCommand(argc, argv);
        if (std::strcmp(argv[i], "--room") == 0)
            return kevo::runRoomWindow(argc, argv);
    }
    return kevo::runProgram(argc, argv);
}
