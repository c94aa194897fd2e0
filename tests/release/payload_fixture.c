/* A tiny program standing for one of the game's executables where the real
 * ones cannot be had: the payload checks' and the release checks' fixtures.
 * Each is built with its own NAME, so that they differ as the game's do. */
#include <stdio.h>

int main(void)
{
    puts(NAME);
    return 0;
}
