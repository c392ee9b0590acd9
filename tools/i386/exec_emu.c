/* Preloaded into every process of the i386 build's tests and sandbox when
 * this machine's kernel cannot run i386 programs: an exec or spawn of an i386
 * program starts the emulator on it instead (as binfmt_misc would, with
 * nothing registered in the kernel). Built for both architectures, so that
 * the 64-bit tools in between (the shell, the box's scripts) hand on too.
 *
 * VEMO_I386_EMULATOR names the emulator (qemu-user) and VEMO_I386_PRELOAD
 * the preload entry of this library ("$LIB" in its path picks the
 * architecture); both are read once at load time. The emulator itself runs
 * without a preload; the program it runs gets this library back, ahead of
 * whatever the caller preloads (the fixed clock of the tests). */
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
    if (!e || !*e || !p || !*p || strlen(e) >= MAX_NAME || strlen(p) >= MAX_NAME) return;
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
    char **argv;
    char **envp;
    char *preload;
    char *set_env;
    char *path;
};

static void emu_free(struct emu_call *c)
{
    free(c->argv);
    free(c->envp);
    free(c->preload);
    free(c->set_env);
    free(c->path);
}

/* The emulator's argument vector and environment for running `path` with
 * `argv` and `envp`: argv[0] kept, the caller's preloads moved behind this
 * library's into the program's environment. 0 when the program is not an
 * i386 one (or this library has no emulator), -1 without memory. */
static int emu_prepare(const char *path, char *const argv[], char *const envp[], struct emu_call *c)
{
    memset(c, 0, sizeof *c);
    if (!g_emulator[0] || !is_i386(path)) return 0;
    /* The emulator's own /proc/self/exe is not the program's. */
    char real[MAX_NAME];
    if (strncmp(path, "/proc/", 6) == 0) {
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
    c->envp = calloc(envc + 1, sizeof(char *));
    if (!c->argv || !c->envp) goto fail;
    size_t k = 0;
    for (size_t i = 0; i < envc; i++) {
        if (strncmp(envp[i], "LD_PRELOAD=", 11) == 0) theirs = envp[i] + 11;
        else c->envp[k++] = envp[i];
    }
    c->preload = malloc(strlen(g_preload) + strlen(theirs) + 32);
    c->set_env = malloc(strlen(g_emulator) + strlen(g_preload) + 64);
    if (!c->preload || !c->set_env) goto fail;
    strcpy(c->preload, "LD_PRELOAD=");
    strcat(c->preload, g_preload);
    if (*theirs && !strstr(theirs, g_preload)) {
        strcat(c->preload, ":");
        strcat(c->preload, theirs);
    } else if (*theirs) {
        strcpy(c->preload + 11, theirs);
    }
    strcpy(c->set_env, "VEMO_I386_PRELOAD=");
    strcat(c->set_env, g_preload);
    size_t a = 0;
    c->argv[a++] = g_emulator;
    c->argv[a++] = "-0";
    c->argv[a++] = argc ? argv[0] : (char *)path;
    c->argv[a++] = "-E";
    c->argv[a++] = c->preload;
    c->argv[a++] = "-E";
    c->argv[a++] = c->set_env;
    c->path = strdup(path);
    if (!c->path) goto fail;
    c->argv[a++] = c->path;
    for (size_t i = 1; i < argc; i++) c->argv[a++] = argv[i];
    c->argv[a] = NULL;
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
    REAL(execve)(c.argv[0], c.argv, c.envp);
    int err = errno;
    emu_free(&c);
    errno = err;
    return -1;
}

int execv(const char *path, char *const argv[]) { return execve(path, argv, environ); }

int execvpe(const char *file, char *const argv[], char *const envp[])
{
    char path[MAX_NAME];
    if (g_emulator[0] && lookup(file, path, sizeof path) && is_i386(path)) return execve(path, argv, envp);
    return REAL(execvpe)(file, argv, envp);
}

int execvp(const char *file, char *const argv[]) { return execvpe(file, argv, environ); }

/* The list forms, gathered into a vector. */
#define GATHER(first, ap, args, extra)                                  \
    size_t n_ = 1;                                                      \
    va_start(ap, first);                                                \
    while (va_arg(ap, char *)) n_++;                                    \
    va_end(ap);                                                         \
    char **args = calloc(n_ + 1, sizeof(char *));                       \
    if (!args) {                                                        \
        errno = ENOMEM;                                                 \
        return -1;                                                      \
    }                                                                   \
    args[0] = (char *)first;                                            \
    va_start(ap, first);                                                \
    for (size_t i_ = 1; i_ <= n_; i_++) args[i_] = va_arg(ap, char *);  \
    extra;                                                              \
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
    r = REAL(posix_spawn)(pid, c.argv[0], fa, attr, c.argv, c.envp);
    emu_free(&c);
    return r;
}

int posix_spawnp(pid_t *pid, const char *file, const posix_spawn_file_actions_t *fa, const posix_spawnattr_t *attr,
                 char *const argv[], char *const envp[])
{
    char path[MAX_NAME];
    if (g_emulator[0] && lookup(file, path, sizeof path) && is_i386(path))
        return posix_spawn(pid, path, fa, attr, argv, envp);
    return REAL(posix_spawnp)(pid, file, fa, attr, argv, envp);
}
