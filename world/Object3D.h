#pragma once

// Base of every placed object. The render pass calls draw on each object of `objects`
// once per frame, in list order, with the frame's delta time.
class Object3D {
public:
    virtual void draw(float deltaTime) = 0;

    bool visible = true;

protected:
    ~Object3D() = default;
};
