// firewall_buf_rule_init: a new empty firewall rule node.
#include <stdlib.h>

#include "private/vemo_log.h"
#include "vemo_firewall.h"

// Hands the caller a zeroed rule node whose szPorts is a zeroed 1024-byte heap buffer, so its text
// starts out empty and can later be resized with realloc. firewall_buf_rule_free releases both
// blocks.
extern "C" int firewall_buf_rule_init(VEMO_FW_RULES **ppNode)
{
    // The caller's pointer must be null on entry, so a node it already holds is not overwritten
    // and leaked.
    if (!ppNode || *ppNode) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG_ERRSTATE("Bad parameters");
        return -1;
    }
    auto *node = static_cast<VEMO_FW_RULES *>(calloc(1, sizeof(VEMO_FW_RULES)));
    if (!node) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        VEMO_LOG_ERRSTATE("Fail to allocate VEMO_FW_RULES structure");
        return -1;
    }
    node->szPorts = static_cast<char *>(calloc(1, 1024));
    if (!node->szPorts) {
        free(node);
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        VEMO_LOG_ERRSTATE("Failed to allocate memory.");
        return -1;
    }
    *ppNode = node;
    return 0;
}
