#pragma once

#include <string>
#include <vector>

namespace ovrik::test {

// A fresh temporary HOME with the XDG folders inside it, restored and removed on destruction.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
    std::vector<std::pair<std::string, std::string>> saved_;
    std::vector<std::string> unset_;
};

// Points HOME and the XDG folders of the whole test process at a throw-away folder, so no test
// can touch the machine's own configuration.
void isolateProcessHome();

} // namespace ovrik::test
