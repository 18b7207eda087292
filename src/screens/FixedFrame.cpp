/*
 * Asks an X11 window manager to offer no resizing or maximising for a window. KeepFrameFixed puts
 * an event filter on the widget, and each change of its native window id makes the filter write
 * the Motif hints again, because an X11 property belongs to one native window and goes with it.
 * Built without VORMEL_HAVE_XCB, the filter does nothing.
 */
#include "screens/FixedFrame.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#ifdef VORMEL_HAVE_XCB
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace Screens {

namespace {

#ifdef VORMEL_HAVE_XCB
// The Motif window manager hints (the window manager's own names).
constexpr std::uint32_t kHintsFunctions = 1;
constexpr std::uint32_t kHintsDecorations = 2;
constexpr std::uint32_t kFunctionMove = 4;
constexpr std::uint32_t kFunctionClose = 32;
constexpr std::uint32_t kDecorationBorder = 2;
constexpr std::uint32_t kDecorationTitle = 8;
constexpr std::uint32_t kDecorationMenu = 16;

void SetFixedMotifHints(const QWidget* window) {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || connection == nullptr ||
        window->internalWinId() == 0) {
        return; // not on X11, or no window yet
    }
    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) {
        return;
    }
    // The first word says which of the next ones count: 1 | 2 = 3, functions and decorations.
    // These are 4 | 32 = 36 and 2 | 8 | 16 = 26; the last two words stay zero.
    const std::uint32_t hints[5] = {kHintsFunctions | kHintsDecorations,
                                    kFunctionMove | kFunctionClose,
                                    kDecorationBorder | kDecorationTitle | kDecorationMenu, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->internalWinId()), atom->atom, atom->atom,
                        32, 5, hints);
    // The reply belongs to the caller and is freed only after its atom has been used.
    std::free(atom);
    // xcb holds requests in a buffer until they are flushed.
    xcb_flush(connection);
}
#endif

class FixedFrameOnEachWindow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
#ifdef VORMEL_HAVE_XCB
        if (event->type() == QEvent::WinIdChange) {
            SetFixedMotifHints(static_cast<QWidget*>(watched));
        }
#else
        (void)watched;
        (void)event;
#endif
        // The event is only watched, so the widget still gets it.
        return false;
    }
};

} // namespace

void KeepFrameFixed(QWidget* window) {
    // The window is the filter's parent and deletes it.
    window->installEventFilter(new FixedFrameOnEachWindow(window));
}

} // namespace Screens
