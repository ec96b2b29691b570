// Every device class a page skin may name builds the right object, and belongs to a kind
// of the catalogue.
#include "devices/device_registry.h"

#include <gtest/gtest.h>

#include <memory>

#include "devices/tervalin_usb_device.h"
#include "link/catalogue.h"

namespace halvex::devices {
namespace {

// Walks the registered device classes and checks that each name occurs in the link catalogue and
// that the factory returns a page reporting that name, parented to the widget passed in.
TEST(DeviceRegistry, EachClassBuildsItsOwnPageForAKindOfTheCatalogue) {
    ASSERT_FALSE(deviceClasses().empty());
    for (const auto& entry : deviceClasses()) {
        // Built from pointer and length, so the name needs no terminating null.
        const QString name = QString::fromLatin1(entry.className.data(),
                                                 static_cast<qsizetype>(entry.className.size()));
        bool inCatalogue = false;
        for (size_t kind = 0; kind < link::kDeviceKindCount; ++kind) {
            inCatalogue =
                inCatalogue || link::deviceClassName(static_cast<int>(kind)) == entry.className;
        }
        EXPECT_TRUE(inCatalogue) << name.toStdString();
        // A new parent for each pass: Qt deletes the page with it, so the test deletes nothing
        // itself.
        QWidget parent;
        CTervalinUSBDevice* page = CreateDevicePage(name, &parent);
        ASSERT_NE(page, nullptr) << name.toStdString();
        EXPECT_EQ(page->GetClass(), name);
        EXPECT_EQ(page->parentWidget(), &parent);
    }
    QWidget parent;
    // A name outside the registry and a null string both give a null pointer, not some default
    // page.
    EXPECT_EQ(CreateDevicePage(QStringLiteral("TervalinUSBDevice"), &parent), nullptr);
    EXPECT_EQ(CreateDevicePage(QString(), &parent), nullptr);
}

}  // namespace
}  // namespace halvex::devices
