// The Shape parameter as the shell applies it: which tonewheel shape each value selects.
#include <gtest/gtest.h>

#include <memory>

#include "vst/organ_plugin.h"

TEST(ShapeParameter, ValueSelectsTheShapeType) {
    const std::unique_ptr<OrganPlugin> plugin = std::make_unique<OrganPlugin>(nullptr);
    const float values[][2] = {{0.0f, 0}, {0.19f, 0}, {0.2f, 1}, {0.4f, 2}, {0.6f, 3},
                               {0.8f, 4}, {0.99f, 4}, {1.0f, 5}};
    for (const auto& v : values) {
        plugin->setParameter(3, v[0]);
        EXPECT_EQ(plugin->waveTables().shape(), int(v[1])) << "value " << v[0];
    }
}
