#pragma once
// What the scenarios share: the staged folders, the double's controls and
// the calls the double received.
#include <string>

// The scenario's folder (…\anvelo\<scenario>\), holding bin\, own\ and x86\.
std::wstring StageDir();

// Sets one of the double's controls (read by the double on every call);
// a null value removes it.
void SetDoubleControl(const char* name, const char* value);

// Sets a control for the life of the object.
class ScopedControl {
public:
    ScopedControl(const char* name, const char* value);
    ~ScopedControl();
    ScopedControl(const ScopedControl&) = delete;
    ScopedControl& operator=(const ScopedControl&) = delete;

private:
    std::string m_name;
};

// Every call the loaded double received, one "name(arg,...)" a line; empty
// while no library is loaded.
std::string DoubleCalls();

// The calls received after the mark was taken.
class CallMark {
public:
    CallMark();
    std::string Since() const;

private:
    size_t m_length;
};

// The file of the library the bridge loaded, or empty.
std::wstring LoadedLibraryPath();

// Sends the diagnostic log of this process to a file of its own on the root
// of C: for the life of the object.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // The log's text (UTF-8) so far.
    std::string Text() const;

private:
    std::wstring m_path;
    std::wstring m_previous;
};

std::string Narrow(const std::wstring& text);
int CountOf(const std::string& text, const std::string& part);
