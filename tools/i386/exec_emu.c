/* Preloaded into every process of the i386 build's tests and sandbox. Where
 * this machine's kernel cannot run i386 programs, an exec or spawn of an i386
 * program starts the emulator on it instead (as binfmt_misc would, with
 * nothing registered in the kernel). Where the kernel runs them itself, it
 * only keeps the fixed clock of the tests apart between the architectures
 * (below). Built for both architectures, so that the 64-bit tools in between
 * (the shell, the box's scripts) hand on too.
 *
 * VEMO_I386_EMULATOR names the emulator (qemu-user; empty where the kernel
 * runs i386 programs) and VEMO_I386_PRELOAD the preload entry of this library
 * ("$LIB" in its path picks the architecture); both are read once at load
 * time. The emulator itself runs without a preload; the program it runs gets
 * this library back, ahead of whatever the caller preloads (the fixed clock
 * of the tests), and so does a program started with an environment made
 * afresh. */
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define MAX_NAME 4096

static char g_emulator[MAX_NAME];
static char g_preload[MAX_NAME];

__attribute__((constructor)) static void emu_init(void)
{
    const char *e = getenv("VEMO_I386_EMULATOR"), *p = getenv("VEMO_I386_PRELOAD");
    if (!e) e = "";
    if (!p || !*p || strlen(e) >= MAX_NAME || strlen(p) >= MAX_NAME) return;
    strcpy(g_emulator, e);
    strcpy(g_preload, p);
}

/* An ELF file of 32-bit class for the 386. */
static int is_i386(const char *path)
{
    unsigned char h[20];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ssize_t n = read(fd, h, sizeof h);
    close(fd);
    return n == (ssize_t)sizeof h && memcmp(h, "\177ELF", 4) == 0 && h[4] == 1 && h[18] == 3 && h[19] == 0;
}

/* The program a p-variant runs: `file` itself when it holds a '/', else the
 * first executable match on PATH (as the C library looks it up), copied to
 * `out`. 0 when there is none (the real call then reports it). */
static int lookup(const char *file, char *out, size_t size)
{
    if (strchr(file, '/')) {
        if (strlen(file) >= size) return 0;
        strcpy(out, file);
        return 1;
    }
    const char *path = getenv("PATH");
    if (!path) path = "/bin:/usr/bin";
    while (*path) {
        const char *end = strchr(path, ':');
        size_t len = end ? (size_t)(end - path) : strlen(path);
        if (len + 1 + strlen(file) < size) {
            memcpy(out, path, len);
            out[len] = '/';
            strcpy(out + len + 1, file);
            if (access(out, X_OK) == 0) return 1;
        }
        path += len + (end ? 1 : 0);
    }
    return 0;
}

struct emu_call {
    const char *file; /* what to execute: the emulator, or the program */
    char **argv;
    char **envp;
    char *preload;
    char *emulator_env;
    char *preload_env;
    char *path;
};

static void emu_free(struct emu_call *c)
{
    free(c->argv);
    free(c->envp);
    free(c->preload);
    free(c->emulator_env);
    free(c->preload_env);
    free(c->path);
}

static char *joined(const char *a, const char *b, const char *sep, const char *c)
{
    char *out = malloc(strlen(a) + strlen(b) + strlen(sep) + strlen(c) + 1);
    if (out) {
        strcpy(out, a);
        strcat(out, b);
        strcat(out, sep);
        strcat(out, c);
    }
    return out;
}

/* How to run `path` with `argv` and `envp` so that the hand-over goes on in
 * it: an i386 program under the emulator (argv[0] kept; this library
 * preloaded into the program, the emulator itself without it), any other
 * program as asked, with this library's settings and preload added to an
 * environment that lacks them (a caller that builds a child's environment
 * afresh). Where the kernel runs i386 programs nothing is emulated and
 * only the fixed clock's setting is kept from a program of the other
 * architecture. 0 when this library has no settings (the call goes
 * through untouched), 1 with `c` filled, -1 without memory. */
static int emu_prepare(const char *path, char *const argv[], char *const envp[], struct emu_call *c)
{
    memset(c, 0, sizeof *c);
    if (!g_preload[0]) return 0;
    const int target_i386 = is_i386(path);
    const int emulate = g_emulator[0] && target_i386;
    /* The emulator's own /proc/self/exe is not the program's. */
    char real[MAX_NAME];
    if (emulate && strncmp(path, "/proc/", 6) == 0) {
        ssize_t n = readlink(path, real, sizeof real - 1);
        if (n > 0) {
            real[n] = 0;
            path = real;
        }
    }
    size_t argc = 0, envc = 0;
    while (argv && argv[argc]) argc++;
    while (envp && envp[envc]) envc++;
    const char *theirs = "";
    c->argv = calloc(argc + 10, sizeof(char *));
    c->envp = calloc(envc + 4, sizeof(char *));
    c->path = strdup(path);
    if (!c->argv || !c->envp || !c->path) goto fail;
        /* The fixed clock of the tests (libfaketime) shares its state with its
         * children in memory laid out by its own architecture: a child of the
         * other one makes its own. */
#if defined(__i386__)
    const int other_arch = !target_i386;
#else
    const int other_arch = target_i386;
#endif
    size_t k = 0;
    for (size_t i = 0; i < envc; i++) {
        if (other_arch && strncmp(envp[i], "FAKETIME_SHARED=", 16) == 0) continue;
        if (strncmp(envp[i], "LD_PRELOAD=", 11) == 0) theirs = envp[i] + 11;
        else if (strncmp(envp[i], "VEMO_I386_EMULATOR=", 19) && strncmp(envp[i], "VEMO_I386_PRELOAD=", 18))
            c->envp[k++] = envp[i];
    }
    if (!*theirs) c->preload = joined("LD_PRELOAD=", g_preload, "", "");
    else if (strstr(theirs, g_preload)) c->preload = joined("LD_PRELOAD=", theirs, "", "");
    else c->preload = joined("LD_PRELOAD=", g_preload, ":", theirs);
    c->emulator_env = joined("VEMO_I386_EMULATOR=", g_emulator, "", "");
    c->preload_env = joined("VEMO_I386_PRELOAD=", g_preload, "", "");
    if (!c->preload || !c->emulator_env || !c->preload_env) goto fail;
    c->envp[k++] = c->emulator_env;
    c->envp[k++] = c->preload_env;
    size_t a = 0;
    if (emulate) {
        c->file = g_emulator;
        c->argv[a++] = g_emulator;
        c->argv[a++] = "-0";
        c->argv[a++] = argc ? argv[0] : c->path;
        c->argv[a++] = "-E";
        c->argv[a++] = c->preload;
        c->argv[a++] = c->path;
        for (size_t i = 1; i < argc; i++) c->argv[a++] = argv[i];
    } else {
        c->file = c->path;
        c->envp[k++] = c->preload;
        for (size_t i = 0; i < argc; i++) c->argv[a++] = argv[i];
    }
    c->argv[a] = NULL;
    c->envp[k] = NULL;
    return 1;
fail:
    emu_free(c);
    return -1;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int execve(const char *path, char *const argv[], char *const envp[])
{
    struct emu_call c;
    int r = emu_prepare(path, argv, envp, &c);
    if (r < 0) {
        errno = ENOMEM;
        return -1;
    }
    if (r == 0) return REAL(execve)(path, argv, envp);
    REAL(execve)(c.file, c.argv, c.envp);
    int err = errno;
    emu_free(&c);
    errno = err;
    return -1;
}

int execv(const char *path, char *const argv[]) { return execve(path, argv, environ); }

int execvpe(const char *file, char *const argv[], char *const envp[])
{
    char path[MAX_NAME];
    if (g_preload[0] && lookup(file, path, sizeof path)) return execve(path, argv, envp);
    return REAL(execvpe)(file, argv, envp);
}

int execvp(const char *file, char *const argv[]) { return execvpe(file, argv, environ); }

/* The list forms, gathered into a vector. */
#define GATHER(first, ap, args, extra)                                 \
    size_t n_ = 1;                                                     \
    va_start(ap, first);                                               \
    while (va_arg(ap, char *)) n_++;                                   \
    va_end(ap);                                                        \
    char **args = calloc(n_ + 1, sizeof(char *));                      \
    if (!args) {                                                       \
        errno = ENOMEM;                                                \
        return -1;                                                     \
    }                                                                  \
    args[0] = (char *)first;                                           \
    va_start(ap, first);                                               \
    for (size_t i_ = 1; i_ <= n_; i_++) args[i_] = va_arg(ap, char *); \
    extra;                                                             \
    va_end(ap)

int execl(const char *path, const char *arg, ...)
{
    va_list ap;
    GATHER(arg, ap, args, (void)0);
    int r = execve(path, args, environ);
    free(args);
    return r;
}

int execlp(const char *file, const char *arg, ...)
{
    va_list ap;
    GATHER(arg, ap, args, (void)0);
    int r = execvpe(file, args, environ);
    free(args);
    return r;
}

int execle(const char *path, const char *arg, ...)
{
    va_list ap;
    char **envp;
    GATHER(arg, ap, args, envp = va_arg(ap, char **));
    int r = execve(path, args, envp);
    free(args);
    return r;
}

int posix_spawn(pid_t *pid, const char *path, const posix_spawn_file_actions_t *fa, const posix_spawnattr_t *attr,
                char *const argv[], char *const envp[])
{
    struct emu_call c;
    int r = emu_prepare(path, argv, envp, &c);
    if (r < 0) return ENOMEM;
    if (r == 0) return REAL(posix_spawn)(pid, path, fa, attr, argv, envp);
    r = REAL(posix_spawn)(pid, c.file, fa, attr, c.argv, c.envp);
    emu_free(&c);
    return r;
}

int posix_spawnp(pid_t *pid, const char *file, const posix_spawn_file_actions_t *fa, const posix_spawnattr_t *attr,
                 char *const argv[], char *const envp[])
{
    char path[MAX_NAME];
    if (g_preload[0] && lookup(file, path, sizeof path)) return posix_spawn(pid, path, fa, attr, argv, envp);
    return REAL(posix_spawnp)(pid, file, fa, attr, argv, envp);
}
