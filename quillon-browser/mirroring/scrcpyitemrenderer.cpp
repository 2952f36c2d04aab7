#include "mirroring/scrcpyitemrenderer.h"

#include <QQuickWindow>
#include <QScreen>
#include <QtDebug>

namespace {

// Four positions (x, y, z), then their texture coordinates (s, t). Qt Quick
// shows the framebuffer's first row, the viewport's bottom, at the item's top:
// t = 0 there puts the plane's first row at the top of the picture, where the
// input mapping expects it.
const GLfloat Vertices[] = {
    -1.0f, -1.0f, 0.0f, //
    1.0f,  -1.0f, 0.0f, //
    -1.0f, 1.0f,  0.0f, //
    1.0f,  1.0f,  0.0f, //
    0.0f,  0.0f,        //
    1.0f,  0.0f,        //
    0.0f,  1.0f,        //
    1.0f,  1.0f,        //
};
const int TextureCoordinatesOffset = 12 * sizeof(GLfloat);

const char VertexShader[] = R"(
attribute vec3 vertexIn;
attribute vec2 textureIn;
varying vec2 textureOut;
void main(void)
{
    gl_Position = vec4(vertexIn, 1.0);
    textureOut = textureIn;
}
)";

// Limited-range BT.709 YUV to RGB.
const char FragmentShader[] = R"(
#ifdef GL_ES
precision mediump float;
precision mediump int;
#endif
varying vec2 textureOut;
uniform sampler2D textureY;
uniform sampler2D textureU;
uniform sampler2D textureV;
void main(void)
{
    vec3 yuv;
    yuv.x = texture2D(textureY, textureOut).r - 0.0625;
    yuv.y = texture2D(textureU, textureOut).r - 0.5;
    yuv.z = texture2D(textureV, textureOut).r - 0.5;
    gl_FragColor = vec4(dot(yuv, vec3(1.1644, 0.0000, 1.7927)),
                        dot(yuv, vec3(1.1644, -0.2132, -0.5329)),
                        dot(yuv, vec3(1.1644, 2.1124, 0.0000)), 1.0);
}
)";

const char *const SamplerNames[] = {"textureY", "textureU", "textureV"};

} // namespace

ScrcpyItemRenderer::ScrcpyItemRenderer(ScrcpyItem *item)
    : m_item(item)
{
    initializeOpenGLFunctions();
}

ScrcpyItemRenderer::~ScrcpyItemRenderer()
{
    if (m_vertexBufferCreated)
        m_vertexBuffer.destroy();
    deleteTextures();
    if (m_shaderBuilt)
        m_program.removeAllShaders();
}

QRect ScrcpyItemRenderer::drawingRectangle(const QSize &itemSize, qreal ratio,
                                           const QSize &frameSize)
{
    const int available = int(ratio * itemSize.height() - 10.0);
    const qreal scale = qreal(available) / frameSize.height();
    const int width = int(frameSize.width() * scale);
    const int height = int(frameSize.height() * scale);
    const int x = int((int(ratio * itemSize.width()) - width) * 0.5);
    const int y = int((available - height) * 0.5);
    return QRect(x, y, width, height);
}

void ScrcpyItemRenderer::synchronize(QQuickFramebufferObject *)
{
    if (m_item->takePlanes(&m_planes))
        m_uploadPending = true;
    if (m_item->frameSize() != m_textureSize) {
        m_textureSize = m_item->frameSize();
        deleteTextures();
    }
    m_drawing = currentDrawing();
    if (!m_drawing.isEmpty())
        m_item->setShownRectangle(m_drawing.size(), QSize(m_drawing.x(), m_drawing.y()));
}

void ScrcpyItemRenderer::render()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (m_drawing.isEmpty()) {
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    if (!m_shaderBuilt)
        buildShader();
    if (!m_vertexBufferCreated)
        createVertexBuffer();
    if (!m_texturesCreated)
        createTextures();
    glViewport(m_drawing.x(), m_drawing.y(), m_drawing.width(), m_drawing.height());
    glClear(GL_COLOR_BUFFER_BIT);
    if (m_uploadPending && m_texturesCreated) {
        uploadPlanes();
        m_uploadPending = false;
    }
    draw();
}

QRect ScrcpyItemRenderer::currentDrawing() const
{
    const QQuickWindow *window = m_item->window();
    if (!window || !window->screen() || m_textureSize.width() <= 0 || m_textureSize.height() <= 0)
        return {};
    const QSize itemSize(qRound(m_item->width()), qRound(m_item->height()));
    return drawingRectangle(itemSize, window->screen()->devicePixelRatio(), m_textureSize);
}

QSize ScrcpyItemRenderer::planeSize(Plane plane) const
{
    if (plane == PlaneY)
        return m_textureSize;
    return QSize((m_textureSize.width() + 1) / 2, (m_textureSize.height() + 1) / 2);
}

void ScrcpyItemRenderer::buildShader()
{
    m_program.addShaderFromSourceCode(QOpenGLShader::Vertex, VertexShader);
    m_program.addShaderFromSourceCode(QOpenGLShader::Fragment, FragmentShader);
    if (!m_program.link())
        qWarning() << "ScrcpyItemRenderer: the shader program did not link:" << m_program.log();
    m_program.bind();
    for (int plane = 0; plane < PlaneCount; ++plane)
        m_program.setUniformValue(SamplerNames[plane], GLint(plane));
    m_program.release();
    m_shaderBuilt = true;
}

void ScrcpyItemRenderer::createVertexBuffer()
{
    m_vertexBuffer.create();
    m_vertexBuffer.bind();
    m_vertexBuffer.allocate(Vertices, sizeof(Vertices));
    m_vertexBuffer.release();
    m_vertexBufferCreated = true;
}

void ScrcpyItemRenderer::createTextures()
{
    glGenTextures(PlaneCount, m_textures);
    for (int plane = 0; plane < PlaneCount; ++plane) {
        const QSize size = planeSize(Plane(plane));
        glBindTexture(GL_TEXTURE_2D, m_textures[plane]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size.width(), size.height(), 0, GL_RED,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    m_texturesCreated = true;
}

void ScrcpyItemRenderer::deleteTextures()
{
    if (!m_texturesCreated)
        return;
    glDeleteTextures(PlaneCount, m_textures);
    for (GLuint &texture : m_textures)
        texture = 0;
    m_texturesCreated = false;
}

void ScrcpyItemRenderer::uploadPlanes()
{
    uploadPlane(PlaneY, m_planes.y, m_planes.linesizeY);
    uploadPlane(PlaneU, m_planes.u, m_planes.linesizeU);
    uploadPlane(PlaneV, m_planes.v, m_planes.linesizeV);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void ScrcpyItemRenderer::uploadPlane(Plane plane, const QByteArray &data, int linesize)
{
    const QSize size = planeSize(plane);
    // A copy taken for a smaller frame, or rows shorter than the texture, would
    // be read past its end: the texture keeps what it shows.
    if (data.isEmpty() || linesize < size.width()
        || data.size() < qsizetype(linesize) * size.height())
        return;
    glBindTexture(GL_TEXTURE_2D, m_textures[plane]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, linesize);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), GL_RED, GL_UNSIGNED_BYTE,
                    data.constData());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void ScrcpyItemRenderer::draw()
{
    m_program.bind();
    m_vertexBuffer.bind();
    m_program.enableAttributeArray("vertexIn");
    m_program.setAttributeBuffer("vertexIn", GL_FLOAT, 0, 3, 3 * sizeof(GLfloat));
    m_program.enableAttributeArray("textureIn");
    m_program.setAttributeBuffer("textureIn", GL_FLOAT, TextureCoordinatesOffset, 2,
                                 2 * sizeof(GLfloat));
    for (int plane = 0; plane < PlaneCount; ++plane) {
        glActiveTexture(GLenum(GL_TEXTURE0 + plane));
        glBindTexture(GL_TEXTURE_2D, m_textures[plane]);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    for (int plane = PlaneCount - 1; plane >= 0; --plane) {
        glActiveTexture(GLenum(GL_TEXTURE0 + plane));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    m_program.disableAttributeArray("vertexIn");
    m_program.disableAttributeArray("textureIn");
    m_vertexBuffer.release();
    m_program.release();
}
