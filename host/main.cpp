/*
 * Passes the command line to runHost and returns its result.
 */
#include "HostApplication.h"

int main(int argc, char **argv)
{
    return host::runHost(argc, argv);
}
