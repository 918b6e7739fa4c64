#include "cli/ct_main.h"

int main(int argc, char **argv) { return CtMain::main(argc, argv); }
