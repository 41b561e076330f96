// Car paint: a two-tone base coat under a clear coat. The base shifts from "_Color" face-on to
// "_BackColor" at grazing angles (by the back colour's alpha) and takes a soft tint of the
// surroundings from the blurred reflection "_CubeBlurHDR"; the clear coat mirrors the sharp
// reflection "_CubeHDR", strongest at grazing angles. Both cubes are RGBM (rgb * a * 6), as
// the reflection capture encodes them; where no capture runs they are black and the paint is
// plain lit colour. "_IllumColor" * "_IllumAmount" glows on top (lamps share the shader).
#pragma property _Color color 1 1 1 1
#pragma property _MainTex texture white
#pragma property _MainTex_ST color 1 1 0 0
#pragma property _BackColor color 0 0 0 0
#pragma property _IllumColor color 1 1 1 1
#pragma property _IllumAmount float 0
#pragma property _Glossiness float 0.7
#pragma property _Reflect float 0.6
#pragma property _CubeHDR cube black
#pragma property _CubeBlurHDR cube black

uniform mat4 dw_Model, dw_View, dw_Proj;
uniform vec4 _MainTex_ST;

#pragma include lit_vertex

#ifdef FRAGMENT
uniform vec4 _Color, _BackColor, _IllumColor;
uniform float _IllumAmount, _Glossiness, _Reflect;
uniform sampler2D _MainTex;
uniform samplerCube _CubeHDR, _CubeBlurHDR;
uniform vec3 dw_CameraPos, dw_LightDir;
uniform vec4 dw_LightColor, dw_Ambient, dw_FogColor, dw_FogParams, dw_Quality;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;

#pragma include fog

vec3 Rgbm(vec4 c) { return c.rgb * c.a * 6.0; }

void main() {
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec3 toEye = dw_CameraPos - v_world;
  float dist = length(toEye);
  vec3 v = toEye / max(dist, 1e-4);
  float ndv = max(dot(n, v), 0.0);
  float fresnel = pow(1.0 - ndv, 3.0);

  vec4 base = _Color * texture(_MainTex, v_uv) * v_color;
  base.rgb = mix(base.rgb, _BackColor.rgb, _BackColor.a * clamp(fresnel * 2.0, 0.0, 1.0));

  vec3 l = normalize(dw_LightDir);
  vec3 ambient = dw_Ambient.rgb * mix(0.55, 1.0, n.y * 0.5 + 0.5);
  // The surroundings light the base coat too, softly: the blurred cube along the normal.
  vec3 envDiffuse = Rgbm(texture(_CubeBlurHDR, n)) * 0.35 * dw_Quality.x;
  vec3 diffuse = dw_LightColor.rgb * max(dot(n, l), 0.0) + ambient + envDiffuse;
  float shininess = mix(8.0, 200.0, _Glossiness);
  float specular = pow(max(dot(n, normalize(l + v)), 0.0), shininess) * _Glossiness * dw_Quality.x;
  vec3 r = reflect(-v, n);
  vec3 sharp = Rgbm(texture(_CubeHDR, r));
  vec3 soft = Rgbm(texture(_CubeBlurHDR, r));
  vec3 refl = mix(soft, sharp, _Glossiness) * _Reflect * mix(0.25, 1.0, fresnel) * dw_Quality.x;

  vec3 c = base.rgb * diffuse + dw_LightColor.rgb * specular + refl + _IllumColor.rgb * _IllumAmount;
  c = mix(dw_FogColor.rgb, c, FogFactor(dist));
  fragColor = vec4(c, base.a);
}
#endif
