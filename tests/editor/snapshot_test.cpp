// The panel snapshot: written whole as a PNG, or not at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/snapshot/editor_snapshot.h"

TEST(Snapshot, WritesThePanelAsPng) {
    PixelSurface pixels;
    std::string error;
    // Fatal, since the size checks mean nothing without a picture.
    ASSERT_TRUE(renderEditorSnapshot(pixels, error)) << error;
    EXPECT_EQ(pixels.width(), 710);
    EXPECT_EQ(pixels.height(), 449);

    const std::string path = ::testing::TempDir() + "twx9-panel.png";
    ASSERT_TRUE(writeEditorSnapshot(path, error)) << error;
    std::ifstream file(path, std::ios::binary);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height. A shorter file sets the stream's fail bit and stops the
    // test below.
    std::vector<unsigned char> head(24);
    file.read(reinterpret_cast<char*>(head.data()), 24);
    ASSERT_TRUE(file);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, head.begin()));
    // IHDR width and height, big-endian.
    EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 710);
    // For 449 the last two bytes are 1 and 193: 1 x 256 + 193.
    EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 449);
    std::remove(path.c_str());
}

TEST(Snapshot, UnwritablePathFailsWithAMessageAndLeavesNothing) {
    std::string error;
    // The parent folder does not exist, so no file can be created under this path.
    const std::string path = ::testing::TempDir() + "no-such-folder/panel.png";
    EXPECT_FALSE(writeEditorSnapshot(path, error));
    // The message must name the path that failed.
    EXPECT_NE(error.find(path), std::string::npos);
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_FALSE(std::ifstream(path + ".partial").good());
}
