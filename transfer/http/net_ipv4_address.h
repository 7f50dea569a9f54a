#pragma once
#include <string>

#include "platform/socket_api.h"

// Four dot-separated numbers from 0 to 255, written in address.
bool ParseDottedQuad(const std::string& text, hv::sockets::Ipv4Address& address);
