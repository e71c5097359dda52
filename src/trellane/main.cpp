/*
 * Program entry; the application's qMain runs everything and supplies the exit code.
 */
#include "trellane/trellane.h"

int main(int argc, char** argv)
{
    return tl::qMain(argc, argv);
}
