// The language manual lists every message with its id, identifier and text.
// That list is the one statement of the texts made apart from the table, so
// comparing the two, both ways, pins every text a host or a translator sees
// (the misspellings the language keeps included) and keeps the manual true.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Script/errors/ScriptExceptions.h"

namespace {

struct TDocRow {
    int Line = 0;
    int32_t Id = 0;
    std::string Identifier;
    std::string Text;
};

// The cells of a Markdown table row, without the outer bars; "\|" stands
// for a bar inside a cell.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (row[i] == '|') {
            const size_t first = cell.find_first_not_of(' ');
            const size_t last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return cells;
}

// The rows of the manual's message tables: those whose first cell is an id.
std::vector<TDocRow> DocumentedMessages() {
    std::ifstream in(SCRIPT_SOURCE_DIR "/docs/language.md");
    EXPECT_TRUE(in) << "docs/language.md not found";
    std::vector<TDocRow> rows;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("| ", 0) != 0) continue;
        const std::vector<std::string> cells = Cells(line);
        if (cells.size() < 3 || cells[0].size() != 5 ||
            cells[0].find_first_not_of("0123456789") != std::string::npos)
            continue;
        TDocRow row{number, std::stoi(cells[0]), cells[1], cells[2]};
        if (row.Identifier.size() > 2 && row.Identifier.front() == '`' && row.Identifier.back() == '`')
            row.Identifier = row.Identifier.substr(1, row.Identifier.size() - 2);
        else
            ADD_FAILURE() << "language.md:" << number << ": identifier not in backquotes: " << row.Identifier;
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(MessageDocs, EveryMessageOfTheTableIsDocumentedWithItsIdAndText) {
    std::map<int32_t, TDocRow> documented;
    for (TDocRow& row : DocumentedMessages()) {
        const int line = row.Line;
        const int32_t id = row.Id;
        EXPECT_TRUE(documented.emplace(id, std::move(row)).second)
            << "language.md:" << line << ": id " << id << " listed twice";
    }
    for (const Script::TMessageEntry& entry : Script::MessageTable()) {
        const auto it = documented.find(entry.Id);
        if (it == documented.end()) {
            ADD_FAILURE() << entry.Id << " " << entry.Identifier << " «" << entry.Text
                          << "» is missing from docs/language.md";
            continue;
        }
        EXPECT_EQ(it->second.Identifier, entry.Identifier) << "language.md:" << it->second.Line;
        EXPECT_EQ(it->second.Text, entry.Text) << "language.md:" << it->second.Line;
    }
}

TEST(MessageDocs, EveryDocumentedMessageIsInTheTable) {
    const std::vector<TDocRow> rows = DocumentedMessages();
    EXPECT_FALSE(rows.empty());
    for (const TDocRow& row : rows) {
        const Script::TMessageEntry* entry = Script::FindMessage(row.Id);
        if (!entry) {
            ADD_FAILURE() << "language.md:" << row.Line << ": id " << row.Id << " (" << row.Identifier
                          << ") is not in the message table";
            continue;
        }
        EXPECT_EQ(row.Identifier, entry->Identifier) << "language.md:" << row.Line;
        EXPECT_EQ(row.Text, entry->Text) << "language.md:" << row.Line;
    }
}

}  // namespace
