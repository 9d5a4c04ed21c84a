#pragma once

#include "core/config/ConfigStore.h"

#include <functional>
#include <string>

namespace ovrik::test {

// A configuration store with no file behind it: what is saved or set is adopted and published at
// once, as the file store does after a write or a hand edit it picked up.
class InMemoryConfigStore : public ConfigStore {
public:
    explicit InMemoryConfigStore(std::string path = "/config.json") : path_(std::move(path)) {}

    Config current() const override { return config_; }
    const std::string& fileURL() const override { return path_; }
    bool fileExists() const override { return false; }
    void reload() override {}
    bool save(const Config& config) override {
        set(config);
        return true;
    }
    bool createDefaultIfMissing() override { return false; }
    void startWatching() override {}
    void stopWatching() override {}

    // The configuration in force becomes `config`, as if the user had written it by hand.
    void set(const Config& config) {
        if (config == config_)
            return;
        config_ = config;
        const Config adopted = config_;
        changed.emit(adopted);
    }
    // Changes the configuration in force the same way.
    void edit(const std::function<void(Config&)>& change) {
        Config config = config_;
        change(config);
        set(config);
    }

private:
    std::string path_;
    Config config_;
};

} // namespace ovrik::test
