/* Stand-in for one of the game's executables, for builds made without the
 * real ones: it only says which release and which program it stands for. */
#include <stdio.h>

int main(void)
{
    puts(STANDIN_TEXT);
    return 0;
}
