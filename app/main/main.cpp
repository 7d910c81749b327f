// The executable adds only the entry point; everything else lives in the libraries.
#include "app/ProgramMain.h"

QM_EARLY_START;

int main(int argc, char** argv) {
    return QuiltmapperMain(argc, argv);
}
