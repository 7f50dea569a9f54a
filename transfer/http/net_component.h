#pragma once
// The roots of the network classes. Every connection and channel is a
// component and keeps the process's socket stack alive while it exists.

class TNetBaseComponent {
 public:
  TNetBaseComponent() = default;
  TNetBaseComponent(const TNetBaseComponent&) = delete;
  TNetBaseComponent& operator=(const TNetBaseComponent&) = delete;
  virtual ~TNetBaseComponent() = default;
};

class TNetComponent : public TNetBaseComponent {
 public:
  TNetComponent();
  ~TNetComponent() override;
};
