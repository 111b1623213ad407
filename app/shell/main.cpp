#include "shell/CVelloraApp.h"

int main(int argc, char** argv)
{
    CVelloraApp app;
    return app.InitInstance(argc, argv);
}
