/*
 * Hands the command line to RunApp and exits with its result.
 */
#include "platform/app/App.h"

int main(int argc, char** argv) { return dw::RunApp(argc, argv); }
