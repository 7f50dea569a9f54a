/*
 * Registers each component with TNetStack from its construction to its destruction.
 */
#include "transfer/http/net_component.h"

#include "transfer/http/net_stack.h"

TNetComponent::TNetComponent() {
  TNetStack::AddComponent();
}

TNetComponent::~TNetComponent() {
  TNetStack::RemoveComponent();
}
