/* Counts the player's presents from outside: preloaded into the player (LD_PRELOAD), it passes every
 * SDL_RenderPresent on to SDL and adds one to a 64-bit counter kept in the file named by
 * VELMORA_PRESENTS_FILE, which a measuring script reads while the player runs. Needs no change to the
 * player, so the same figure can be taken of any build. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

typedef void (*present_fn)(void*);

static volatile uint64_t* counter;
static present_fn next_present;

static void setup(void) {
    next_present = (present_fn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
    const char* path = getenv("VELMORA_PRESENTS_FILE");
    if (!path) return;
    int fd = open(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0) return;
    if (ftruncate(fd, sizeof(uint64_t)) == 0) {
        void* p = mmap(0, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) counter = (volatile uint64_t*)p;
    }
    close(fd);
}

void SDL_RenderPresent(void* renderer) {
    if (!next_present) setup();
    if (counter) ++*counter;
    if (next_present) next_present(renderer);
}
