// The port finder over a made-up /dev and /sys/class/tty in a temporary folder, and the order in
// which the port box shows the names.

#include "tvk/port_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tvktest/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Locked is a file with all its permission bits taken away.
enum class Kind { File, Folder, Locked, Link };

struct Node {
    const char* path;  // under the temporary folder: dev/... or sys/...
    Kind kind = Kind::File;
    // Relative to the folder the link is in, not to the temporary folder: from dev/serial/by-id,
    // "../../ttyUSB0" is dev/ttyUSB0.
    const char* target = "";  // of a link
};

struct ListCase {
    const char* name;
    std::vector<Node> nodes;
    // In the order the finder must return them, since the vectors are compared element by element.
    std::vector<std::string> found;  // under dev/
};

// Makes the parent folders first, so the nodes of a case may come in any order, and a link may be
// made before its target or without one.
void Make(const fs::path& root, const Node& node) {
    const fs::path path = root / node.path;
    fs::create_directories(path.parent_path());
    switch (node.kind) {
        case Kind::Folder:
            fs::create_directories(path);
            break;
        case Kind::Link:
            fs::create_symlink(node.target, path);
            break;
        case Kind::File:
        case Kind::Locked:
            std::ofstream(path).put('\n');
            // Has to follow the write: once the bits are gone, an ordinary user could no longer
            // open the file. The stream is a temporary, closed by now.
            if (node.kind == Kind::Locked) fs::permissions(path, fs::perms::none);
            break;
    }
}

class PortList : public testing::TestWithParam<ListCase> {};

TEST_P(PortList, FindsWhatIsThere) {
    const tvktest::TempDir dir;
    for (const Node& node : GetParam().nodes) Make(dir.path(), node);
    std::vector<std::string> expected;
    for (const std::string& name : GetParam().found)
        expected.push_back((dir / "dev" / name).string());
    EXPECT_EQ(tvk::FindSerialPorts(dir / "dev", dir / "sys"), expected);
}

// A ttyS node needs a device entry under sys/ as well, because the node alone does not prove a
// UART; ttyUSB and ttyACM nodes are found without one. The kinds come as ttyS, ttyUSB, ttyACM,
// then the by-id links, and numbers order the names within a kind.
const ListCase ListCases[] = {
    {"nothing_there", {}, {}},
    {"uart_with_a_device", {{"dev/ttyS0"}, {"sys/ttyS0/device", Kind::Folder}}, {"ttyS0"}},
    {"uart_node_without_a_device", {{"dev/ttyS1"}, {"sys/ttyS1", Kind::Folder}}, {}},
    // A node that will not open at all has no UART behind it.
    {"uart_that_does_not_open",
     {{"dev/ttyS2", Kind::Folder}, {"sys/ttyS2/device", Kind::Folder}},
     {}},
    {"uart_that_leads_nowhere",
     {{"dev/ttyS3", Kind::Link, "ttyGone"}, {"sys/ttyS3/device", Kind::Folder}},
     {}},
    // Not the user's to open, but there: offered, so that the refusal says why.
    {"uart_the_user_may_not_open",
     {{"dev/ttyS4", Kind::Locked}, {"sys/ttyS4/device", Kind::Link, "."}},
     {"ttyS4"}},
    {"counted_as_people_count",
     {{"dev/ttyUSB10"}, {"dev/ttyUSB2"}, {"dev/ttyACM1"}, {"dev/ttyACM0"}},
     {"ttyUSB2", "ttyUSB10", "ttyACM0", "ttyACM1"}},
    {"other_names_left_out",
     {{"dev/ttyS"},
      {"sys/ttyS/device", Kind::Folder},
      {"dev/ttyS1a"},
      {"sys/ttyS1a/device", Kind::Folder},
      {"dev/ttyUSB"},
      {"dev/ttyUSBx"},
      {"dev/tty0"},
      {"dev/console"}},
     {}},
    {"links_by_id_that_lead_somewhere",
     {{"dev/ttyUSB0"},
      {"dev/serial/by-id/usb-FTDI_FT232R-if00-port0", Kind::Link, "../../ttyUSB0"},
      {"dev/serial/by-id/usb-gone-if00", Kind::Link, "../../ttyUSB9"}},
     {"ttyUSB0", "serial/by-id/usb-FTDI_FT232R-if00-port0"}},
    {"each_kind_in_its_place",
     {{"dev/serial/by-id/usb-board", Kind::Link, "../../ttyACM0"},
      {"dev/ttyACM0"},
      {"dev/ttyUSB0"},
      {"dev/ttyS9"},
      {"sys/ttyS9/device", Kind::Folder}},
     {"ttyS9", "ttyUSB0", "ttyACM0", "serial/by-id/usb-board"}},
};

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Folders, PortList, testing::ValuesIn(ListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs on the real folders, so it can check no more than the form of the paths; a machine without
// ports passes with an empty list.
TEST(PortList, ThisMachinesPortsAreDevicePaths) {
    for (const std::string& port : tvk::FindSerialPorts()) {
        // Searching backwards from position 0 tries that position alone, which makes this a test
        // for the prefix.
        EXPECT_EQ(port.rfind("/dev/", 0), 0u) << port;
    }
}

struct OrderCase {
    const char* a;
    const char* b;
    bool less;
};

// Digit runs compare by value, so ttyS2 precedes ttyS10 although "1" sorts before "2". Equal
// names, and ttyS2 against ttyS02, give false both ways, as a sort's ordering requires of
// equivalents. ttyACM0 precedes ttyS0 here, so this comparison alone does not give the finder's
// order of kinds.
TEST(PortNameLess, CountsRunsOfDigits) {
    const OrderCase cases[] = {
        {"ttyS2", "ttyS10", true},  {"ttyS10", "ttyS2", false}, {"ttyS2", "ttyS2", false},
        {"ttyS02", "ttyS2", false}, {"ttyS2", "ttyS02", false}, {"ttyACM0", "ttyS0", true},
        {"ttyS", "ttyS0", true},    {"ttyS0", "ttyS", false},   {"COM9", "COM10", true},
        {"a1b10", "a1b9", false},   {"a1b9", "a1b10", true},    {"", "a", true},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(tvk::PortNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
}

}  // namespace
