#pragma once

#include "mirroring/scrcpyitem.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QQuickFramebufferObject>
#include <QRect>
#include <QSize>

// Draws the item's last frame into its framebuffer: three single-channel
// textures, one a plane, turned into RGB by the fragment shader. Lives on the
// render thread; reads the item only in synchronize.
class ScrcpyItemRenderer : public QQuickFramebufferObject::Renderer, protected QOpenGLFunctions
{
public:
    explicit ScrcpyItemRenderer(ScrcpyItem *item);
    ~ScrcpyItemRenderer() override;

    void render() override;
    void synchronize(QQuickFramebufferObject *item) override;

    // Where a frame of that size is drawn in an item of that size (whole logical
    // pixels) at that device pixel ratio, in physical pixels: the item's height
    // less 10, the frame's aspect kept, centred horizontally.
    static QRect drawingRectangle(const QSize &itemSize, qreal ratio, const QSize &frameSize);

private:
    enum Plane { PlaneY, PlaneU, PlaneV, PlaneCount };

    // The rectangle for the item as it is now; empty when nothing can be drawn.
    QRect currentDrawing() const;
    QSize planeSize(Plane plane) const;
    void buildShader();
    void createVertexBuffer();
    void createTextures();
    void deleteTextures();
    void uploadPlanes();
    void uploadPlane(Plane plane, const QByteArray &data, int linesize);
    void draw();

    ScrcpyItem *m_item;
    bool m_texturesCreated = false;
    bool m_shaderBuilt = false;
    bool m_vertexBufferCreated = false;
    GLuint m_textures[PlaneCount] = {0, 0, 0};
    QOpenGLShaderProgram m_program;
    QOpenGLBuffer m_vertexBuffer;
    ScrcpyItem::Planes m_planes;
    bool m_uploadPending = false;
    QSize m_textureSize;
    // Worked out in synchronize, so that the item's show size and offset are
    // written while the GUI thread waits.
    QRect m_drawing;
};
