// A mouse drag sent to an X11 window from a connection of its own, as another client sends it,
// while the caller's idle runs (an editor's control tracks the mouse inside its idle).
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <thread>

// Presses the left button at (x, y), moves up `up` pixels in three steps and lets go, calling
// `idle` every 20 ms until the last event is sent, and once after.
template <typename Idle>
void dragUp(::Window target, int x, int y, int up, Idle idle) {
    std::atomic<bool> sent{false};
    std::thread mouse([&] {
        Display* other = XOpenDisplay(nullptr);
        auto send = [&](int type, int atY, unsigned int state) {
            XEvent e = {};
            // The button and motion records begin alike: fill the common fields once.
            XButtonEvent& b = e.xbutton;
            b.type = type;
            b.send_event = True;
            b.display = other;
            b.window = target;
            b.root = DefaultRootWindow(other);
            b.time = CurrentTime;
            b.x = b.x_root = x;
            b.y = b.y_root = atY;
            b.state = state;
            b.same_screen = True;
            long mask = PointerMotionMask | ButtonMotionMask;
            if (type == MotionNotify) {
                e.xmotion.is_hint = NotifyNormal;
            } else {
                b.button = Button1;
                mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
            }
            XSendEvent(other, target, True, mask, &e);
            XFlush(other);
        };
        send(ButtonPress, y, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        for (int step = 1; step <= 3; ++step) {
            send(MotionNotify, y - up * step / 3, Button1Mask);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        send(ButtonRelease, y - up, Button1Mask);
        XCloseDisplay(other);
        sent = true;
    });
    for (int i = 0; i < 100 && !sent.load(); ++i) {
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    mouse.join();
    idle();
}
