/*
 * Starts the program by passing the command line to kl::qMain and returning its result as the exit
 * status.
 */
#include "kelvane/voxtrel.h"

int main(int argc, char** argv)
{
    return kl::qMain(argc, argv);
}
