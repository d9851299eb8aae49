/*
 * The answer ignores both arguments, so no shape is exempt.
 */
#include "player/CharacterCallback.h"

CharacterBehaviorFlags CharacterCallback::getBehaviorFlags(const Shape&, const Actor&)
{
    return CanRideOnObject;
}
