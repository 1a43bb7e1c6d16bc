/*
 * Sends each operator question either to one global handler, when one is installed, or to a Qt
 * dialog chosen by the request's kind. A cancel becomes nullopt. SetInputHandler swaps the
 * handler.
 */
#include "ui/OperatorInput.h"

#include <QFileDialog>
#include <QInputDialog>

namespace {
InputHandler gHandler;
}

std::optional<QString> AskInput(QWidget* parent, const TInputRequest& request)
{
    // An installed handler answers every request, and no dialog opens.
    if (gHandler)
        return gHandler(request);
    bool ok = false;
    QString answer;
    switch (request.Type) {
    case TInputRequest::Text:
        answer = QInputDialog::getMultiLineText(parent, request.Title, request.Label, {}, &ok);
        break;
    case TInputRequest::OpenFile:
        answer = QFileDialog::getOpenFileName(parent, request.Title, request.Proposed, request.Filter);
        // File dialogs return an empty name on cancel, so an empty answer counts as cancelled; the
        // text dialog reports ok itself, so empty text that is confirmed is still returned.
        ok = !answer.isEmpty();
        break;
    case TInputRequest::SaveFile:
        answer = QFileDialog::getSaveFileName(parent, request.Title, request.Proposed, request.Filter);
        ok = !answer.isEmpty();
        break;
    }
    return ok ? std::optional<QString>(answer) : std::nullopt;
}

InputHandler SetInputHandler(InputHandler handler)
{
    // Returning the previous handler lets the caller put it back later.
    return std::exchange(gHandler, std::move(handler));
}
