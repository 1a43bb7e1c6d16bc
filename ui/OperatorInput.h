#pragma once
// Text or a file name asked of the operator: a remark, where to export or save, what to load.
// The window asks through here, so tests install answers of their own in place of the dialogs.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct TInputRequest {
    enum Kind { Text, OpenFile, SaveFile };
    Kind Type = Text;
    QString Title;
    QString Label;    // Text: the question
    QString Proposed; // files: the folder, or the proposed path
    QString Filter;   // files: e.g. "CSV files (*.csv)"
};

using InputHandler = std::function<std::optional<QString>(const TInputRequest& request)>;

// The operator's answer; nullopt when they cancelled. Window thread only.
std::optional<QString> AskInput(QWidget* parent, const TInputRequest& request);

// Installs a handler in place of the dialogs (nullptr: the dialogs again); returns the
// previous one.
InputHandler SetInputHandler(InputHandler handler);
