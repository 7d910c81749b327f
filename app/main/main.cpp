// The executable adds only the entry point; everything else lives in the libraries.
#include "app/QuiltmapperApp.h"

int main(int argc, char** argv) {
    // Naming the application object here links it in from its library; it registers itself
    // as the one application when it is constructed.
    if (AfxGetApp() != &theApp)
        return 1;
    return AfxWinMain(argc, argv);
}
