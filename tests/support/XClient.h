#pragma once

// The test's own X client on a display of its own: what it needs to look at
// other programs' windows and to be the user's hands through XTEST. Header
// only; a test that includes it links xcb and xcb-xtest.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace testsupport {

struct FreeXReply {
    void operator()(void* p) const { std::free(p); }
};
// Takes a reply or event that xcb allocated with malloc.
template <typename T>
std::unique_ptr<T, FreeXReply> Own(T* p)
{
    return std::unique_ptr<T, FreeXReply>(p);
}

class XClient {
public:
    explicit XClient(const QString& display)
    {
        int screen = 0;
        c = xcb_connect(display.toLocal8Bit().constData(), &screen);
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&it);
        root = it.data->root;
        visual = it.data->root_visual;
    }
    ~XClient() { xcb_disconnect(c); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool Ok() const { return !xcb_connection_has_error(c); }

    xcb_atom_t Atom(const char* name)
    {
        auto reply =
            Own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Waits until the server has carried out everything asked so far.
    void Sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    QByteArray Bytes(xcb_window_t w, xcb_atom_t property)
    {
        auto reply = Own(xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
        if (!reply || reply->format != 8)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }
    std::vector<std::uint32_t> Words(xcb_window_t w, xcb_atom_t property)
    {
        auto reply = Own(xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }

    // The window's title as the window list shows it: _NET_WM_NAME, else WM_NAME.
    QString Title(xcb_window_t w)
    {
        const QByteArray utf8 = Bytes(w, Atom("_NET_WM_NAME"));
        return utf8.isEmpty() ? QString::fromLatin1(Bytes(w, XCB_ATOM_WM_NAME)) : QString::fromUtf8(utf8);
    }
    bool Viewable(xcb_window_t w)
    {
        auto reply = Own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    std::vector<xcb_window_t> Children(xcb_window_t w)
    {
        auto reply = Own(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!reply)
            return {};
        const xcb_window_t* children = xcb_query_tree_children(reply.get());
        return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(reply.get()));
    }
    // The windows on screen, at any depth below `under` (the root when
    // none), whose title is exactly `title`.
    std::vector<xcb_window_t> ViewableTitled(const QString& title, xcb_window_t under = XCB_WINDOW_NONE)
    {
        std::vector<xcb_window_t> found;
        for (const xcb_window_t w : Children(under == XCB_WINDOW_NONE ? root : under)) {
            if (!Viewable(w))
                continue;
            if (Title(w) == title)
                found.push_back(w);
            for (const xcb_window_t below : ViewableTitled(title, w))
                found.push_back(below);
        }
        return found;
    }
    // The window that holds a selection ("_NET_SYSTEM_TRAY_S0": the tray).
    xcb_window_t SelectionOwner(const char* selection)
    {
        auto reply = Own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Atom(selection)), nullptr));
        return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    }

    // Where the window is on the screen, borders left out.
    QRect Geometry(xcb_window_t w)
    {
        auto geometry = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        if (!geometry)
            return {};
        auto place = Own(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
        return place ? QRect(place->dst_x, place->dst_y, geometry->width, geometry->height) : QRect();
    }
    QPoint Centre(xcb_window_t w) { return Geometry(w).center(); }
    // The user's hands, through XTEST. Buttons: 1 left, 3 right.
    void Click(QPoint at, std::uint8_t button = 1)
    {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(at.x()), std::int16_t(at.y()),
                            0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }
    void Type(xcb_keycode_t key)
    {
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }
    // The key that gives `keysym` (its first level); 0 when no key does.
    xcb_keycode_t Keycode(xcb_keysym_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const std::uint8_t count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
        auto reply =
            Own(xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr));
        if (!reply)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        for (int key = 0; key < count; ++key) {
            if (syms[key * reply->keysyms_per_keycode] == keysym)
                return xcb_keycode_t(setup->min_keycode + key);
        }
        return 0;
    }
    // Presses `keysym`, with `modifier` (a modifier key's keysym) held down.
    void Press(xcb_keysym_t keysym, xcb_keysym_t modifier = 0)
    {
        const xcb_keycode_t held = modifier ? Keycode(modifier) : 0;
        if (held)
            xcb_test_fake_input(c, XCB_KEY_PRESS, held, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Type(Keycode(keysym));
        if (held)
            xcb_test_fake_input(c, XCB_KEY_RELEASE, held, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }

    void SetFocus(xcb_window_t w)
    {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        Sync();
    }
    xcb_window_t Focus()
    {
        auto reply = Own(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_visualid_t visual = 0;
};

} // namespace testsupport
