// The editor's bitmaps compiled into the binary, looked up by resource identifier.
#include "resources/resource_data.h"

#if TWX9_EMBED_BITMAPS

// Each file is pulled in whole by the assembler, between a start and an end label; the labels are
// hidden so a plug-in that exports nothing else keeps them to itself.
#if defined(_WIN32)
// COFF has no section stack: switch to read-only data and back to code, which is where the
// compiler expects to be between its own functions.
#define TWX9_ENTER_RODATA ".section .rdata,\"dr\"\n"
#define TWX9_LEAVE_RODATA ".text\n"
#define TWX9_HIDE(name) ""
#define TWX9_HIDDEN
#else
#define TWX9_ENTER_RODATA ".pushsection .rodata\n"
#define TWX9_LEAVE_RODATA ".popsection\n"
#define TWX9_HIDE(name) ".hidden " name "\n"
#define TWX9_HIDDEN __attribute__((visibility("hidden")))
#endif

#define TWX9_EMBED(id)                                                                        \
    extern "C" TWX9_HIDDEN const unsigned char twx9_bitmap_##id[];                            \
    extern "C" TWX9_HIDDEN const unsigned char twx9_bitmap_##id##_end[];                      \
    asm(TWX9_ENTER_RODATA                                                                     \
        ".balign 16\n"                                                                        \
        ".globl twx9_bitmap_" #id "\n" TWX9_HIDE("twx9_bitmap_" #id)                          \
        ".globl twx9_bitmap_" #id "_end\n" TWX9_HIDE("twx9_bitmap_" #id "_end")               \
        "twx9_bitmap_" #id ":\n"                                                              \
        ".incbin \"" TWX9_RESOURCE_DIR "/" #id ".bmp\"\n"                                     \
        "twx9_bitmap_" #id "_end:\n"                                                          \
        TWX9_LEAVE_RODATA)

TWX9_EMBED(135);
TWX9_EMBED(136);
TWX9_EMBED(137);
TWX9_EMBED(138);
TWX9_EMBED(139);
TWX9_EMBED(140);
TWX9_EMBED(141);
TWX9_EMBED(142);
TWX9_EMBED(143);
TWX9_EMBED(144);
TWX9_EMBED(146);
TWX9_EMBED(147);
TWX9_EMBED(148);

namespace {

struct Entry {
    int id;
    const unsigned char* begin;
    const unsigned char* end;
};

const Entry kBitmaps[] = {
    {135, twx9_bitmap_135, twx9_bitmap_135_end}, {136, twx9_bitmap_136, twx9_bitmap_136_end},
    {137, twx9_bitmap_137, twx9_bitmap_137_end}, {138, twx9_bitmap_138, twx9_bitmap_138_end},
    {139, twx9_bitmap_139, twx9_bitmap_139_end}, {140, twx9_bitmap_140, twx9_bitmap_140_end},
    {141, twx9_bitmap_141, twx9_bitmap_141_end}, {142, twx9_bitmap_142, twx9_bitmap_142_end},
    {143, twx9_bitmap_143, twx9_bitmap_143_end}, {144, twx9_bitmap_144, twx9_bitmap_144_end},
    {146, twx9_bitmap_146, twx9_bitmap_146_end}, {147, twx9_bitmap_147, twx9_bitmap_147_end},
    {148, twx9_bitmap_148, twx9_bitmap_148_end},
};
static_assert(sizeof(kBitmaps) / sizeof(kBitmaps[0]) == 13, "the editor uses thirteen bitmaps");

}  // namespace

ResourceData findBitmapResource(int id) {
    for (const Entry& e : kBitmaps)
        if (e.id == id) return {e.begin, size_t(e.end - e.begin)};
    return {nullptr, 0};
}

bool bitmapResourcesEmbedded() { return true; }

#else

ResourceData findBitmapResource(int) { return {nullptr, 0}; }

bool bitmapResourcesEmbedded() { return false; }

#endif
