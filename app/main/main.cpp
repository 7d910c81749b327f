// The executable adds only the entry point; everything else lives in the libraries.
#include "platform/WinApp.h"

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
