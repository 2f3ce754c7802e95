// Placeholder in-memory store; replaced by the persistent implementation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace vel {

int32_t satAdd(int32_t a, int32_t b);

class Store {
public:
    bool open(const std::filesystem::path& dir, std::string& error);
    int32_t GetInt(std::string_view key, int32_t def = 0) const {
        auto it = values_.find(key);
        return it == values_.end() ? def : it->second;
    }
    void SetInt(std::string_view key, int32_t value);
    void tick(double) {}
    void flush() {}
    void close() {}
    const std::map<std::string, int32_t, std::less<>>& entries() const { return values_; }
    size_t diskWrites() const { return 0; }

private:
    std::map<std::string, int32_t, std::less<>> values_;
};

}  // namespace vel
