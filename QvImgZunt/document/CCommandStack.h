#pragma once

// The done and undone lists of one document. The stack owns every command in both lists.

#include <QvImgZunt/document/CQvCommand.h>

#include <deque>
#include <memory>
#include <vector>

// The done list never holds more steps than this.
inline constexpr int kMaxUndoSteps = 31;

class CCommandStack {
public:
    void Push(std::unique_ptr<CQvCommand> command);
    CQvCommand* PopUndo();
    CQvCommand* PopRedo();
    CQvCommand* PeekRedo() const { return undone_.empty() ? nullptr : undone_.back().get(); }
    void Clear();
    int DoneCount() const { return static_cast<int>(done_.size()); }
    int UndoneCount() const { return static_cast<int>(undone_.size()); }

private:
    std::deque<std::unique_ptr<CQvCommand>> done_;
    std::vector<std::unique_ptr<CQvCommand>> undone_;
};
