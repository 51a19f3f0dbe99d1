// The status line's wording where it depends on numbers: Russian picks the word for "columns" by
// the number's last digits.

#include <gtest/gtest.h>

#include "tvkgui/messages.h"
#include "tvkticker/ticker_messages.h"

namespace {

struct ColumnsCase {
    std::size_t columns;
    const char* words;
};

class TickerStatusColumns : public testing::TestWithParam<ColumnsCase> {};

// The port clause is built by PortOpenStatus and passed in ready-made, so the whole sentence is
// compared, not just the number and its noun.
TEST_P(TickerStatusColumns, NamesTheColumnsInTheRightForm) {
    const ColumnsCase& c = GetParam();
    const QString status =
        tvkticker::TickerStatus(tvkticker::TickerRun::Running, QStringLiteral("a.tvk"), c.columns,
                                tvkgui::PortOpenStatus(QStringLiteral("COM1")));
    EXPECT_EQ(status.toStdString(),
              std::string("Идёт. Картинка a.tvk, ") + c.words + ". Порт COM1 открыт.");
}

// The last two digits go before the last one: 21 takes the singular but 11 does not, and 112 ends
// in 2 yet follows 12, not 2. 1023 ends in 23, so its 3 decides and it takes the same form as 2
// and 4.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TickerStatusColumns,
    testing::Values(ColumnsCase{0, "0 столбцов"}, ColumnsCase{1, "1 столбец"},
                    ColumnsCase{2, "2 столбца"}, ColumnsCase{4, "4 столбца"},
                    ColumnsCase{5, "5 столбцов"}, ColumnsCase{11, "11 столбцов"},
                    ColumnsCase{14, "14 столбцов"}, ColumnsCase{21, "21 столбец"},
                    ColumnsCase{112, "112 столбцов"}, ColumnsCase{1023, "1023 столбца"}));

}  // namespace
