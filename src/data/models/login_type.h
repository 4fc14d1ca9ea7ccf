#pragma once

// What the login page offers. The login route carries it as the number 1, 2 or 3; every other
// number means the password form alone.
enum class LoginType {
    weChatOnly = 1,    // the WeChat form, no mode switch
    passwordOnly = 2,  // the password form, no mode switch (the route's default)
    withSwitch = 3,    // the mode switch over the password form (every opener passes this)
};

constexpr LoginType loginTypeFromInt(int value) {
    switch (value) {
        case 1:
            return LoginType::weChatOnly;
        case 3:
            return LoginType::withSwitch;
        default:
            return LoginType::passwordOnly;
    }
}

constexpr int toInt(LoginType type) {
    return static_cast<int>(type);
}
