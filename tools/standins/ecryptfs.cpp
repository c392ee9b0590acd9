// Stand-in of the eCryptfs user tools, chosen by the name it runs under:
//   ecryptfs-wrap-passphrase FILE     stdin: content, wrapping pass phrase
//   ecryptfs-unwrap-passphrase FILE   stdin: wrapping pass phrase; prints a
//                                     title line and the content
//   ecryptfs-rewrap-passphrase FILE   stdin: old and new wrapping pass phrase
//   mount.ecryptfs LOWER DIR -o OPTS  stdin: the mount pass phrase
// A key file is "VEMOWPP1", a 16-byte salt, a 12-byte nonce, the 16-byte
// tag and the content under AES-256-GCM with a key of PBKDF2-HMAC-SHA256
// (100000 rounds) of the wrapping pass phrase. The mount checks its options
// and binds the lower folder on DIR (this kernel has no eCryptfs).
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace {

// Wraps a secret line into a small encrypted key file, opens or re-encrypts such a file, or
// bind-mounts a folder after checking the mount options; the program name selects which. main
// reads lines from standard input and hands them to Wrap and Unwrap, which work on byte strings in
// memory and share DeriveKey, while ReadKeyFile and WriteKeyFile do the disk access. Wrap and
// Unwrap must agree on the field order and sizes below. Failures travel up as an empty optional or
// false and end in Fail, which gives exit status 1.
constexpr char kMagic[] = "VEMOWPP1";
// The fields lie at fixed offsets: magic 0, salt 8, nonce 24, tag 36, ciphertext 52. A file with
// empty content is therefore 52 bytes long, the shortest that Unwrap accepts.
constexpr size_t kMagicLen = 8, kSaltLen = 16, kIvLen = 12, kTagLen = 16, kKeyLen = 32;
// The count is not stored in the key file, so changing it makes existing files fail to unwrap.
constexpr int kRounds = 100000;

// An empty line counts as success; the callers decide whether it will do. A trailing carriage
// return is dropped, so CRLF input gives the same pass phrase as LF input.
bool ReadLine(std::string &line)
{
    if (!std::getline(std::cin, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool DeriveKey(const std::string &pass, const unsigned char *salt, unsigned char *key)
{
    return PKCS5_PBKDF2_HMAC(pass.data(), static_cast<int>(pass.size()), salt, kSaltLen, kRounds, EVP_sha256(), kKeyLen,
                             key) == 1;
}

// A fresh salt and nonce are drawn on each call, so wrapping the same content twice gives
// different files.
std::optional<std::string> Wrap(const std::string &content, const std::string &pass)
{
    unsigned char salt[kSaltLen], iv[kIvLen], key[kKeyLen], tag[kTagLen];
    if (RAND_bytes(salt, sizeof salt) != 1 || RAND_bytes(iv, sizeof iv) != 1 || !DeriveKey(pass, salt, key))
        return std::nullopt;
    std::string out(kMagic, kMagicLen);
    out.append(reinterpret_cast<char *>(salt), kSaltLen).append(reinterpret_cast<char *>(iv), kIvLen);
    std::string cipher(content.size() + 16, '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0, fin = 0;
    // The tag can be fetched only after EncryptFinal. The && chain keeps that order and stops at
    // the first failure, a null context included.
    bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv) == 1 &&
              EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &len,
                                reinterpret_cast<const unsigned char *>(content.data()),
                                static_cast<int>(content.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(cipher.data()) + len, &fin) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    // GCM adds no padding, so this cuts the spare 16 bytes off again: 20 bytes of content give 20
    // bytes of cipher.
    cipher.resize(static_cast<size_t>(len + fin));
    return out.append(reinterpret_cast<char *>(tag), kTagLen) + cipher;
}

std::optional<std::string> Unwrap(const std::string &file, const std::string &pass)
{
    // The length is checked first so that the pointers below stay inside the buffer.
    if (file.size() < kMagicLen + kSaltLen + kIvLen + kTagLen || file.compare(0, kMagicLen, kMagic) != 0)
        return std::nullopt;
    auto *p = reinterpret_cast<const unsigned char *>(file.data()) + kMagicLen;
    const unsigned char *salt = p, *iv = p + kSaltLen, *tag = iv + kIvLen, *cipher = tag + kTagLen;
    const int cipherLen = static_cast<int>(file.size() - kMagicLen - kSaltLen - kIvLen - kTagLen);
    unsigned char key[kKeyLen];
    if (!DeriveKey(pass, salt, key)) return std::nullopt;
    std::string plain(static_cast<size_t>(cipherLen) + 16, '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0, fin = 0;
    // DecryptFinal compares the tag and fails on a wrong pass phrase as well as on a changed file,
    // so the two cannot be told apart. The bytes in plain must not be used before it has
    // succeeded.
    bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, iv) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &len, cipher, cipherLen) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, const_cast<unsigned char *>(tag)) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + len, &fin) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    plain.resize(static_cast<size_t>(len + fin));
    return plain;
}

std::optional<std::string> ReadKeyFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteKeyFile(const char *path, const std::string &bytes)
{
    // O_NOFOLLOW refuses a symbolic link as the last part of the path. The mode 0600 applies when
    // the file is created; an existing file keeps its permissions.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && ok;
}

int Fail(const char *tool, const char *what)
{
    fprintf(stderr, "%s: %s\n", tool, what);
    return 1;
}

int MountMain(int argc, char **argv)
{
    const char *tool = "mount.ecryptfs";
    if (argc != 5 || strcmp(argv[3], "-o") != 0) return Fail(tool, "usage: mount.ecryptfs LOWER DIR -o OPTIONS");
    std::set<std::string> seen;
    std::stringstream opts(argv[4]);
    std::string opt;
    while (std::getline(opts, opt, ',')) {
        // The key is the part before the first '='. In "key=passphrase:passphrase_passwd=abc" it
        // is just "key", so the whole option is searched as well; "passphrase_passwd_fd=0" does
        // not match, because "_fd" stands before its '='.
        const std::string key = opt.substr(0, opt.find('='));
        if (key == "passwd" || key == "passphrase_passwd" || opt.find("passphrase_passwd=") != std::string::npos)
            return Fail(tool, "a pass phrase does not belong into the options");
        seen.insert(opt);
    }
    // Compared as whole options in whatever order they came. Options beyond these are accepted
    // without a message.
    const std::set<std::string> need = {"key=passphrase:passphrase_passwd_fd=0", "ecryptfs_cipher=aes",
                                        "ecryptfs_passthrough=n", "no_sig_cache", "ecryptfs_enable_filename_crypto=y"};
    for (const auto &n : need)
        if (!seen.count(n)) return Fail(tool, ("missing option " + n).c_str());
    if (!seen.count("ecryptfs_key_bytes=16") && !seen.count("ecryptfs_key_bytes=32"))
        return Fail(tool, "ecryptfs_key_bytes must be 16 or 32");
    std::string pass;
    // The pass phrase has to be present but takes no further part in the bind mount below.
    if (!ReadLine(pass) || pass.empty()) return Fail(tool, "no pass phrase on standard input");
    struct stat lower, dir;
    if (stat(argv[1], &lower) != 0 || !S_ISDIR(lower.st_mode) || stat(argv[2], &dir) != 0 || !S_ISDIR(dir.st_mode))
        return Fail(tool, "lower folder and mount point must be folders");
    if (mount(argv[1], argv[2], nullptr, MS_BIND, nullptr) != 0) return Fail(tool, strerror(errno));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const char *slash = strrchr(argv[0], '/');
    const std::string tool = slash ? slash + 1 : argv[0];
    if (tool == "mount.ecryptfs") return MountMain(argc, argv);
    if (argc != 2) return Fail(tool.c_str(), "usage: TOOL KEYFILE");
    std::string first, second;
    if (tool == "ecryptfs-wrap-passphrase") {
        if (!ReadLine(first) || !ReadLine(second)) return Fail(tool.c_str(), "two lines expected on standard input");
        const auto bytes = Wrap(first, second);
        if (!bytes || !WriteKeyFile(argv[1], *bytes)) return Fail(tool.c_str(), "cannot write the key file");
        return 0;
    }
    if (tool == "ecryptfs-unwrap-passphrase") {
        if (!ReadLine(first)) return Fail(tool.c_str(), "wrapping pass phrase expected on standard input");
        const auto file = ReadKeyFile(argv[1]);
        const auto content = file ? Unwrap(*file, first) : std::nullopt;
        if (!content) return Fail(tool.c_str(), "cannot unwrap the key file");
        printf("Passphrase:\n%s\n", content->c_str());
        return 0;
    }
    if (tool == "ecryptfs-rewrap-passphrase") {
        if (!ReadLine(first) || !ReadLine(second)) return Fail(tool.c_str(), "two lines expected on standard input");
        const auto file = ReadKeyFile(argv[1]);
        const auto content = file ? Unwrap(*file, first) : std::nullopt;
        if (!content) return Fail(tool.c_str(), "cannot unwrap the key file");
        // The content is encrypted under a new salt and nonce, and the file is opened for writing
        // only after both steps have worked, so a wrong old pass phrase leaves it unchanged.
        const auto bytes = Wrap(*content, second);
        if (!bytes || !WriteKeyFile(argv[1], *bytes)) return Fail(tool.c_str(), "cannot write the key file");
        return 0;
    }
    return Fail(tool.c_str(), "unknown tool name");
}
