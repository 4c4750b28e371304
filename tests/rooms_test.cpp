// The product's rooms and the one direction of their includes: each room
// includes only the rooms below it, so the whole stays a tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace kalimber::test {
namespace {

namespace fs = std::filesystem;

struct Room {
    std::string Name;
    std::set<std::string> Below;  // the rooms it may include
};

// Bottom up; a room may name only rooms listed before it.
const std::vector<Room>& Rooms() {
    static const std::vector<Room> rooms = {
        {"platform", {}},
        {"header", {"platform"}},
        {"console", {"header", "platform"}},
        {"session", {"header", "platform"}},
        {"run", {"header", "platform"}},
        {"repair", {"session", "console", "header", "platform"}},
        {"report", {"repair", "session", "console", "header", "platform"}},
        {"spectrum", {"header", "platform"}},
        {"picture", {"spectrum", "report", "repair", "session", "console", "header", "platform"}},
        {"sigmf", {"session", "header", "platform"}},
        {"cut", {"spectrum", "session", "console", "header", "platform"}},
        {"cli", {"cut", "sigmf", "picture", "spectrum", "report", "repair", "session", "console", "header", "platform"}},
        {"app", {"cli", "run", "header", "platform"}},
    };
    return rooms;
}

// The folders that are not the product: they may include any room.
const std::set<std::string> kBeside = {"tests", "fuzz", "bench", "tools", "docs", "packaging", "sample", "cmake"};

// The rooms a source file includes by their folder ("session/chain.h").
std::vector<std::string> IncludedRooms(const fs::path& file) {
    std::vector<std::string> rooms;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const std::string head = "#include \"";
        if (line.rfind(head, 0) != 0) {
            continue;
        }
        const std::size_t slash = line.find('/', head.size());
        const std::size_t quote = line.find('"', head.size());
        if (slash != std::string::npos && slash < quote) {
            rooms.push_back(line.substr(head.size(), slash - head.size()));
        }
    }
    return rooms;
}

TEST(Rooms, NoIncludePointsUp) {
    const fs::path source = KALIMBER_SOURCE_DIR;
    std::set<std::string> placed;
    for (const Room& room : Rooms()) {
        for (const std::string& below : room.Below) {
            EXPECT_TRUE(placed.count(below) != 0) << room.Name << " is listed below " << below;
        }
        placed.insert(room.Name);
        ASSERT_TRUE(fs::is_directory(source / room.Name)) << room.Name;
        int files = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(source / room.Name)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") {
                continue;
            }
            ++files;
            for (const std::string& included : IncludedRooms(entry.path())) {
                EXPECT_TRUE(included == room.Name || room.Below.count(included) != 0)
                    << entry.path().filename().string() << " in " << room.Name << "/ includes " << included << "/";
            }
        }
        EXPECT_GT(files, 0) << room.Name;
    }
    // Every folder of sources is a room of the table, or beside the product.
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || name.front() == '.' || name.rfind("build", 0) == 0 || placed.count(name) != 0 ||
            kBeside.count(name) != 0) {
            continue;
        }
        const bool sources = std::any_of(fs::directory_iterator(entry.path()), fs::directory_iterator(),
                                         [](const fs::directory_entry& f) {
                                             const std::string ext = f.path().extension().string();
                                             return ext == ".h" || ext == ".cpp";
                                         });
        EXPECT_FALSE(sources) << name << "/ holds sources but is no room of the table";
    }
}

// The reader above finds an include that points up.
TEST(Rooms, AnIncludeThatPointsUpIsFound) {
    const fs::path file = fs::temp_directory_path() / "kalimber_rooms_probe.cpp";
    std::ofstream(file) << "// a probe\n#include <vector>\n#include \"cli/options.h\"\n#include \"version.h\"\n";
    EXPECT_EQ(IncludedRooms(file), std::vector<std::string>{"cli"});
    fs::remove(file);
}

}  // namespace
}  // namespace kalimber::test
