# Who the plug-in is, in one record: the names, the vendor, the version and
# the ids hosts keep in their sessions (never change an id).  CMake reads it
# for the bundles' metadata, and Identity.h.in turns it into the header every
# adapter and the Turtle generator read.
set(BRISOMEL_PRODUCT_NAME "Brisomel Decoder")
set(BRISOMEL_VENDOR "Tessaly")
set(BRISOMEL_SUMMARY "First-order B-format (ambiX or FuMa) to stereo: rotate, tilt, tumble, zoom and a virtual XY or MS pair")
set(BRISOMEL_VERSION_TEXT "${PROJECT_VERSION}")
# Where users reach the project (as the Debian packages name it too).
set(BRISOMEL_HOMEPAGE "https://tessaly.example/brisomel")
set(BRISOMEL_CONTACT_EMAIL "brisomel@tessaly.example")
set(BRISOMEL_LICENSE_URI "https://spdx.org/licenses/MIT")

# VST 2.4: the bundle's name and identifier, the unique ID and the vendor version.
set(BRISOMEL_VST2_BUNDLE_NAME "Brisomel")
set(BRISOMEL_BUNDLE_IDENTIFIER "com.tessaly.brisomel")
set(BRISOMEL_VST2_UNIQUE_ID "Zxqt")
set(BRISOMEL_VST2_VENDOR_VERSION 1000)

# CLAP and LV2.
set(BRISOMEL_CLAP_ID "com.tessaly.brisomel")
set(BRISOMEL_LV2_URI "urn:tessaly:brisomel")

# VST 3: the processor's and the controller's class ids, four 32-bit words each.
set(BRISOMEL_VST3_PROCESSOR_ID 0xC9A5FE3E 0xB9FC1690 0x4CA0550F 0xCA0F1CBF)
set(BRISOMEL_VST3_CONTROLLER_ID 0x42005927 0xDB0CD67D 0xCD39237A 0x65D71643)
set(BRISOMEL_VST3_SUBCATEGORIES "Fx|Spatial|Ambisonics")

string(REPLACE ";" ", " BRISOMEL_VST3_PROCESSOR_WORDS "${BRISOMEL_VST3_PROCESSOR_ID}")
string(REPLACE ";" ", " BRISOMEL_VST3_CONTROLLER_WORDS "${BRISOMEL_VST3_CONTROLLER_ID}")
set(BRISOMEL_IDENTITY_DIR "${CMAKE_BINARY_DIR}/generated/identity")
configure_file("${CMAKE_CURRENT_LIST_DIR}/Identity.h.in" "${BRISOMEL_IDENTITY_DIR}/Identity.h" @ONLY)
add_library(brisomel_identity INTERFACE)
target_include_directories(brisomel_identity INTERFACE "${BRISOMEL_IDENTITY_DIR}")
