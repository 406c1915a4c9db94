#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "codebase/ICodeBaseTable.h"
#include "codebase/TableStructureHistory.h"

// A record converter that hands each copied record the next number of a
// counter. The counter starts at 1 for every conversion run, so a second
// file converted by the same process numbers its records from 1 as well
// (a counter kept for the process would go on where the last file ended).
class NumberingConverter : public IRecordConverter {
public:
    using Step = std::function<void(ICodeBaseTable& from, ICodeBaseTable& to, int32_t number)>;
    explicit NumberingConverter(Step step) : m_step(std::move(step)) {}

    void BeginRun() override { m_next = 1; }
    void Convert(ICodeBaseTable& from, ICodeBaseTable& to) override { m_step(from, to, m_next++); }

private:
    Step m_step;
    int32_t m_next = 1;
};

inline std::shared_ptr<IRecordConverter> MakeNumberingConverter(NumberingConverter::Step step) {
    return std::make_shared<NumberingConverter>(std::move(step));
}
