// Entry point of Autorun.exe.
#include <windows.h>

#include "app/AutorunApp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    CAutorunApp app(instance);
    // The result is ignored: ExitInstance frees the libraries after early returns too.
    app.InitInstance(commandLine ? commandLine : "");
    return app.ExitInstance();
}
