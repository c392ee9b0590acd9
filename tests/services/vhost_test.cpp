// The user web server's virtual-host files: the Listen ports and the
// virtual hosts with their ports, names and document roots.
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_vhost.h"

using namespace vemo::test;

namespace {

struct Host {
    int kind, port;
    std::string name, root;
    bool operator==(const Host &) const = default;
};

// Walks the list by `next` and copies the strings, so the result stays usable after the list is
// freed. A null list gives an empty vector.
std::vector<Host> Hosts(const VEMO_VHOST_INFO *p)
{
    std::vector<Host> out;
    for (; p; p = p->next) out.push_back({p->kind, p->port, p->szServerName, p->szDocumentRoot});
    return out;
}

}  // namespace

TEST(VHostPorts, ListenLines)
{
    // Five lines count: indentation, a tab, an address before the port, an IPv6 address and quotes
    // are all accepted. The comment, ListenBacklog, NameVirtualHost and the bare Listen are not.
    WriteFile("/tmp/vhost.conf",
              "# Listen 1\nListen 80\n  Listen\t8080  \nListenBacklog 511\nListen 192.168.1.1:8081\n"
              "Listen [::]:443\n\"Listen 8444\"\nNameVirtualHost *:80\nListen\n");
    int ports[8] = {};
    EXPECT_EQ(VEMOVHostPortGet("/tmp/vhost.conf", ports, 8), 5);
    EXPECT_EQ(std::vector<int>(ports, ports + 5), (std::vector<int>{80, 8080, 8081, 443, 8444}));

    // One entry of room for five lines.
    EXPECT_EQ(VEMOVHostPortGet("/tmp/vhost.conf", ports, 1), -1);
    // A missing file has no ports.
    EXPECT_EQ(VEMOVHostPortGet("/tmp/none.conf", ports, 8), 0);
    EXPECT_EQ(VEMOVHostPortGet("/tmp/vhost.conf", ports, 0), -1);
    EXPECT_EQ(VEMOVHostPortGet(nullptr, ports, 8), -1);
}

TEST(VHostInfo, SectionsOfOneFile)
{
    // Only shop and plain are kept. The wildcard name, the section without a root and the one
    // never closed are dropped without an error. shop:8443 loses its port, a root its quotes and
    // leading slash, and _default_ gives port 0.
    WriteFile("/tmp/vhost.conf",
              "Listen 8443\n"
              "<VirtualHost *:8443>\n ServerName shop:8443\n DocumentRoot \"/volume1/web/shop\"\n</VirtualHost>\n"
              "<VirtualHost *:80>\n ServerName *.example\n DocumentRoot nothing-checked\n</VirtualHost>\n"
              "<VirtualHost *:81>\n ServerName noroot\n</VirtualHost>\n"
              "<VirtualHost _default_>\n ServerNameX ignored\n ServerName plain\n DocumentRoot /v/w\n</VirtualHost>\n"
              "<VirtualHost *:82>\n ServerName open\n DocumentRoot /v/open\n");
    SyslogCapture log;
    VEMO_VHOST_INFO *list = nullptr;
    EXPECT_EQ(service_vhost_info_file_get("/tmp/vhost.conf", 1, &list), 2);
    EXPECT_EQ(Hosts(list), (std::vector<Host>{{1, 8443, "shop", "volume1/web/shop"}, {1, 0, "plain", "v/w"}}));
    service_vhost_info_list_free(list);
}

TEST(VHostInfo, FormatErrors)
{
    // In order: a name and a root outside any section, a section opened within another, one closed
    // twice, and a root without a slash. The fourth has a complete host before the error and still
    // yields nothing.
    struct Case {
        const char *content;
    } cases[] = {
        {"ServerName early\n<VirtualHost *:80>\n</VirtualHost>\n"},
        {"DocumentRoot /early\n"},
        {"<VirtualHost *:80>\n<VirtualHost *:81>\n"},
        {"<VirtualHost *:80>\nServerName a\nDocumentRoot /a\n</VirtualHost>\n</VirtualHost>\n"},
        {"<VirtualHost *:80>\nServerName a\nDocumentRoot noslash\n</VirtualHost>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        WriteFile("/tmp/vhost.conf", c.content);
        // A mark that is never dereferenced: a failing call must leave the caller's pointer as it
        // was.
        VEMO_VHOST_INFO *list = reinterpret_cast<VEMO_VHOST_INFO *>(0x1);
        EXPECT_EQ(service_vhost_info_file_get("/tmp/vhost.conf", 0, &list), -1);
        EXPECT_EQ(list, reinterpret_cast<VEMO_VHOST_INFO *>(0x1));
    }
    VEMO_VHOST_INFO *list = nullptr;
    // Unlike for the ports, a missing file is an error here.
    EXPECT_EQ(service_vhost_info_file_get("/tmp/none.conf", 0, &list), -1);
    EXPECT_EQ(service_vhost_info_file_get("/tmp/vhost.conf", 2, &list), -1);
}

TEST(VHostInfo, BothUserFiles)
{
    WriteFile(VHOST_USER_HTTP_CONF, "<VirtualHost *:80>\nServerName a\nDocumentRoot /web/a\n</VirtualHost>\n");
    WriteFile(VHOST_USER_HTTPS_CONF,
              "<VirtualHost *:443>\nServerName b\nDocumentRoot /web/b\n</VirtualHost>\n"
              "<VirtualHost *:444>\nServerName c\nDocumentRoot /web/c\n</VirtualHost>\n");
    VEMO_VHOST_INFO *list = nullptr;
    EXPECT_EQ(service_vhost_info_list_get(&list), 3);
    // HTTP hosts come first with kind 0, then HTTPS hosts with kind 1 in the order of their file.
    EXPECT_EQ(Hosts(list), (std::vector<Host>{{0, 80, "a", "web/a"}, {1, 443, "b", "web/b"}, {1, 444, "c", "web/c"}}));
    service_vhost_info_list_free(list);

    RemoveTree(VHOST_USER_HTTPS_CONF);
    list = nullptr;
    // One missing file fails the whole call, and the host of the HTTP file is not handed out.
    EXPECT_EQ(service_vhost_info_list_get(&list), -1);
    EXPECT_EQ(list, nullptr);
}
