#include <cstdio>

int main()
{
    // The application context and the main window are not built yet: say who we are and stop.
    std::printf("Velkin Audio Diradudo %s\n", VLK_VERSION);
    return 0;
}
