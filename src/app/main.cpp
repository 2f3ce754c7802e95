/*
 * Passes the arguments to runMain and returns its exit code.
 */
#include "app/cli.h"

int main(int argc, char** argv) {
    return vel::runMain(argc, argv);
}
