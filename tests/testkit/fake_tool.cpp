// vemo-fake-tool CONFIG-DIR PATH [ARG]...: the recorder behind fake programs
// installed by the test kit. Appends one record to CONFIG-DIR/log under
// flock, then prints CONFIG-DIR/output.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A file that is missing or cannot be opened reads as "", so env, stdin and output may each be
// left out.
static std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The length in front lets a value hold newlines or be empty: "b c" becomes "3\nb c\n" and ""
// becomes "0\n\n".
static void Field(std::string &out, const std::string &v) { out += std::to_string(v.size()) + "\n" + v + "\n"; }

int main(int argc, char **argv)
{
    if (argc < 3) return 99;
    std::string dir = argv[1];
    // The count covers PATH and the arguments after it, not this program's own name or CONFIG-DIR.
    std::string rec = "CALL " + std::to_string(argc - 2) + "\n";
    for (int i = 2; i < argc; i++) Field(rec, argv[i]);
    std::vector<std::string> names;
    std::istringstream envs(Slurp(dir + "/env"));
    for (std::string n; std::getline(envs, n);)
        if (!n.empty()) names.push_back(n);
    rec += "ENV " + std::to_string(names.size()) + "\n";
    for (auto &n : names) {
        rec += n + " ";
        const char *v = getenv(n.c_str());
        if (v) Field(rec, v);
        else rec += "-1\n";
    }
    std::string input;
    // Only the exact text "1", without a newline, turns reading on; otherwise a caller's open pipe
    // would block the tool here.
    if (Slurp(dir + "/stdin") == "1") {
        char buf[4096];
        ssize_t n;
        while ((n = read(0, buf, sizeof buf)) > 0) input.append(buf, n);
    }
    rec += "STDIN ";
    Field(rec, input);
    int fd = open((dir + "/log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return 98;
    // Held until the close, so records of tools running at once do not mix.
    flock(fd, LOCK_EX);
    if (write(fd, rec.data(), rec.size()) != (ssize_t)rec.size()) return 97;
    close(fd);
    std::string out = Slurp(dir + "/output");
    fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
