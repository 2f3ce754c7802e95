// The video-ad service the game talks to, and our simulated implementation of it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vel {

// Result delivered with the finished callback.
enum class ShowResult : int { Failed = 0, Skipped = 1, Finished = 2 };

// Callbacks of the ad service, delivered on the main thread during a frame.
class AdListener {
  public:
    virtual ~AdListener() = default;
    virtual void OnAdReady(const std::string& placement) = 0;
    virtual void OnAdError(const std::string& message) = 0;
    virtual void OnAdStarted(const std::string& placement) = 0;
    // `result` is a ShowResult value; other values may arrive and mean nothing.
    virtual void OnAdFinished(const std::string& placement, int result) = 0;
};

class AdService {
  public:
    virtual ~AdService() = default;
    virtual void addListener(AdListener* l) = 0;
    virtual void removeListener(AdListener* l) = 0;
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    // True when an ad of that placement can be shown at once.
    virtual bool isReady(const std::string& placement) const = 0;
    // Starts the ad and returns at once.
    virtual void show(const std::string& placement) = 0;
    // True while an ad covers the screen.
    virtual bool isShowing() const = 0;
    // Advances the service by real (unscaled) time; callbacks fire from here.
    virtual void update(double unscaledDt) = 0;
};

// An ad service of our own: readiness, result and duration are settable per placement. A shown ad
// covers the screen for `duration` seconds of real time (the player draws a placeholder with Skip and
// Close), then reports its result.
class SimulatedAdService : public AdService {
  public:
    struct PlacementConfig {
        bool ready = true;
        int result = static_cast<int>(ShowResult::Finished);
    };

    void addListener(AdListener* l) override;
    void removeListener(AdListener* l) override;
    void initialize(const std::string& gameId, bool testMode) override;
    bool isReady(const std::string& placement) const override;
    void show(const std::string& placement) override;
    bool isShowing() const override { return showing_; }
    void update(double unscaledDt) override;

    void setReady(const std::string& placement, bool ready) { config_[placement].ready = ready; }
    // Result the next shown ad of that placement reports (then it stays so).
    void setResult(const std::string& placement, int result) { config_[placement].result = result; }
    void setDuration(double seconds) { duration_ = seconds; }
    double duration() const { return duration_; }

    // The viewer closes the ad before its end (reports skipped) or after it (reports its result).
    void skip();
    void close();

    bool initialized() const { return initialized_; }
    const std::string& gameId() const { return gameId_; }
    const std::string& showingPlacement() const { return placement_; }
    double remaining() const { return remaining_; }
    int shownCount() const { return shown_; }

  private:
    void finish(int result);
    std::vector<AdListener*> listeners_;
    std::map<std::string, PlacementConfig> config_;
    std::string gameId_;
    bool initialized_ = false;
    bool showing_ = false;
    bool startPending_ = false;
    std::string placement_;
    double remaining_ = 0;
    double duration_ = 3.0;
    int shown_ = 0;
};

}  // namespace vel
